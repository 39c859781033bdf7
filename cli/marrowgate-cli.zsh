#compdef marrowgate-cli
# zsh completion for marrowgate-cli: its options, then folders.

_arguments -s -S \
  '(-k --keep)'{-k+,--keep=}'[extensions to keep]:extensions:(jpg,png,webp jpg,jpeg,png,gif,webp,heic)' \
  '(-p --permanent --trash)'{-p,--permanent}'[delete for good]' \
  '(-p --permanent)--trash[to the trash]' \
  '(-s --small-images)'{-s+,--small-images=}'[also remove kept images smaller than WxH pixels]:size (WxH):(300x300 640x480)' \
  '(-n --dry-run)'{-n,--dry-run}'[show what would go and stay, remove nothing]' \
  '(-y --yes)'{-y,--yes}'[do not ask]' \
  '(-0 --null)--json[print the preview and the result as JSON]' \
  '--list[print each file that would go or went, one a line]' \
  '(--json -0 --null)'{-0,--null}'[list the raw names, each ended by NUL (xargs -0)]' \
  '--no-log[do not write the log file]' \
  '(--history)--undo[put back the last trash run, or the run given]' \
  '(--undo *)--history[list the trash runs that can be undone]' \
  '(-q --quiet -v --verbose)'{-q,--quiet}'[print only errors]' \
  '(-q --quiet -v --verbose)'{-v,--verbose}'[print each log line]' \
  '(- *)'{-h,--help}'[show the help]' \
  '(- *)'{-V,--version}'[show the version]' \
  '*:folder:_directories'
