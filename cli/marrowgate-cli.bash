# bash completion for marrowgate-cli
_marrowgate_cli()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -k|--keep)
            COMPREPLY=($(compgen -W "jpg,png,webp jpg,jpeg,png,gif,webp,heic" -- "$cur"))
            return ;;
        -s|--small-images)
            COMPREPLY=($(compgen -W "300x300 640x480" -- "$cur"))
            return ;;
        --undo)
            # The runs --history lists, by number.
            COMPREPLY=($(compgen -W "$(marrowgate-cli --history 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-k --keep -p --permanent --trash -s --small-images -n --dry-run
            -y --yes --json --list -0 --null --no-log --undo --history -q --quiet -v --verbose -h --help -V --version" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
}
complete -F _marrowgate_cli marrowgate-cli
