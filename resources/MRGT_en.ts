<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MRGT</name>
    <message id="1002">
        <source>1002</source>
        <translation>Confirm</translation>
    </message>
    <message id="1003">
        <source>1003</source>
        <translation>Delete every file whose extension is not in the list below?</translation>
    </message>
    <message id="1004">
        <source>1004</source>
        <translation>Finished</translation>
    </message>
    <message id="1005">
        <source>1005</source>
        <translation>The process finished successfully.</translation>
    </message>
    <message id="1006">
        <source>1006</source>
        <translation>Warning</translation>
    </message>
    <message id="1007">
        <source>1007</source>
        <translation>The program cannot be closed while files are being removed.

Please wait a little longer.</translation>
    </message>
    <message id="1008">
        <source>1008</source>
        <translation>Error</translation>
    </message>
    <message id="1009">
        <source>1009</source>
        <translation>Could not rename the companion folder that keeps it from being removed together with the web page.</translation>
    </message>
    <message id="1010">
        <source>1010</source>
        <translation>https://marrowgate.example/mrgt/sponsored.csv</translation>
    </message>
    <message id="1011">
        <source>1011</source>
        <translation>[PR] What is selling fast right now? Check the Rakuten Ichiba best-seller ranking!</translation>
    </message>
    <message id="1012">
        <source>1012</source>
        <translation>https://ranking.rakuten.co.jp/</translation>
    </message>
    <message id="1013">
        <source>1013</source>
        <translation>Extensions to keep: </translation>
    </message>
    <message id="1014">
        <source>1014</source>
        <translation>Images with a kept extension (jpg, jpeg, png, gif, bmp, webp, avif, heic, hif) are deleted too when they are smaller than the size given.</translation>
    </message>
    <message id="1015">
        <source>1015</source>
        <translation>Cannot write to %s</translation>
    </message>
    <message id="1016">
        <source>1016</source>
        <translation>Could not write the log file: </translation>
    </message>
    <message id="1040">
        <source>1040</source>
        <translation>Undo</translation>
    </message>
    <message id="1041" numerus="yes">
        <source>1041</source>
        <translation>
            <numerusform>Put back the %1 file the last run moved to the trash?</numerusform>
            <numerusform>Put back the %1 files the last run moved to the trash?</numerusform>
        </translation>
    </message>
    <message id="1042">
        <source>1042</source>
        <translation>There is no move to the trash to undo.</translation>
    </message>
    <message id="1043" numerus="yes">
        <source>1043</source>
        <translation>
            <numerusform>%1 file was put back.</numerusform>
            <numerusform>%1 files were put back.</numerusform>
        </translation>
    </message>
    <message id="1044" numerus="yes">
        <source>1044</source>
        <translation>
            <numerusform>%1 file could not be put back.</numerusform>
            <numerusform>%1 files could not be put back.</numerusform>
        </translation>
    </message>
    <message id="1045">
        <source>1045</source>
        <translation>no longer in the trash</translation>
    </message>
    <message id="1046">
        <source>1046</source>
        <translation>the trash&apos;s record names another place</translation>
    </message>
    <message id="1047">
        <source>1047</source>
        <translation>something else is in its place</translation>
    </message>
    <message id="1048">
        <source>1048</source>
        <translation>Cannot read the undo record: </translation>
    </message>
    <message id="1049">
        <source>1049</source>
        <translation>Could not update the undo record: </translation>
    </message>
    <message id="1050">
        <source>1050</source>
        <translation>The undo record is in use by another Marrowgate program (a run or an undo going on). Try again when it has ended: </translation>
    </message>
    <message id="1051">
        <source>1051</source>
        <translation>%1 stay in the record; the next undo tries them again.</translation>
    </message>
    <message id="1052">
        <source>1052</source>
        <translation>The undo record could not be written. Files that were not recorded cannot be undone (they are in the trash): </translation>
    </message>
    <message id="1053">
        <source>1053</source>
        <translation>Undo an earlier run</translation>
    </message>
    <message id="1054">
        <source>1054</source>
        <translation>The run of %1: %2</translation>
    </message>
    <message id="1100">
        <source>1100</source>
        <translation>Files go to the trash.</translation>
    </message>
    <message id="1101">
        <source>1101</source>
        <translation>Files are deleted permanently. This cannot be undone.</translation>
    </message>
    <message id="1102" numerus="yes">
        <source>1102</source>
        <translation>
            <numerusform>To delete: %1 file (%2)</numerusform>
            <numerusform>To delete: %1 files (%2)</numerusform>
        </translation>
    </message>
    <message id="1103" numerus="yes">
        <source>1103</source>
        <translation>
            <numerusform>… and %1 more folder</numerusform>
            <numerusform>… and %1 more folders</numerusform>
        </translation>
    </message>
    <message id="1104">
        <source>1104</source>
        <translation>No folder was given: nothing will be deleted.</translation>
    </message>
    <message id="1105">
        <source>1105</source>
        <translation>Nothing would be deleted.</translation>
    </message>
    <message id="1106" numerus="yes">
        <source>1106</source>
        <translation>
            <numerusform>Checking: %1 file (Esc to cancel)</numerusform>
            <numerusform>Checking: %1 files (Esc to cancel)</numerusform>
        </translation>
    </message>
    <message id="1107" numerus="yes">
        <source>1107</source>
        <translation>
            <numerusform>%1: %2 file (%3)</numerusform>
            <numerusform>%1: %2 files (%3)</numerusform>
        </translation>
    </message>
    <message id="1108">
        <source>1108</source>
        <translation>(no extension)</translation>
    </message>
    <message id="1109">
        <source>1109</source>
        <translation>Files that stay: %1</translation>
    </message>
    <message id="1110">
        <source>1110</source>
        <translation>Of them, small images: %1</translation>
    </message>
    <message id="1111">
        <source>1111</source>
        <translation>Empty folders to remove: %1</translation>
    </message>
    <message id="1112">
        <source>1112</source>
        <translation>%1 cannot be cleaned: the root folder and the home folder itself are never cleaned. Choose a folder inside it.</translation>
    </message>
    <message id="1113">
        <source>1113</source>
        <translation>Stop the cleanup?</translation>
    </message>
    <message id="1114">
        <source>1114</source>
        <translation>The cleanup was stopped.</translation>
    </message>
    <message id="1115" numerus="yes">
        <source>1115</source>
        <translation>
            <numerusform>%1 file could not be deleted.</numerusform>
            <numerusform>%1 files could not be deleted.</numerusform>
        </translation>
    </message>
    <message id="1120">
        <source>1120</source>
        <translation>Warning: %1 will be deleted too</translation>
    </message>
    <message id="1121" numerus="yes">
        <source>1121</source>
        <translation>
            <numerusform>%1: %2 file (%3)</numerusform>
            <numerusform>%1: %2 files (%3)</numerusform>
        </translation>
    </message>
    <message id="1122">
        <source>1122</source>
        <translation>, </translation>
    </message>
    <message id="1123" numerus="yes">
        <source>1123</source>
        <translation>
            <numerusform>Stays: %1 file%2</numerusform>
            <numerusform>Stays: %1 files%2</numerusform>
        </translation>
    </message>
    <message id="1124">
        <source>1124</source>
        <translation>Warning: no file stays. No file with a kept extension (%1) was found: every file will be deleted.</translation>
    </message>
    <message id="1130">
        <source>1130</source>
        <translation>camera RAW images</translation>
    </message>
    <message id="1131">
        <source>1131</source>
        <translation>sidecars and catalogs</translation>
    </message>
    <message id="1132">
        <source>1132</source>
        <translation>edited masters</translation>
    </message>
    <message id="1133">
        <source>1133</source>
        <translation>videos</translation>
    </message>
    <message id="1134">
        <source>1134</source>
        <translation>documents</translation>
    </message>
    <message id="1135">
        <source>1135</source>
        <translation>photos in other formats</translation>
    </message>
    <message id="1140">
        <source>1140</source>
        <translation>The process has ended, but not everything was done.</translation>
    </message>
    <message id="1141">
        <source>1141</source>
        <translation>Deleted: %1, failed: %2, stayed: %3</translation>
    </message>
    <message id="1142">
        <source>1142</source>
        <translation>Skipped for a reason: %1</translation>
    </message>
    <message id="1143">
        <source>1143</source>
        <translation>Undo (Ctrl+Z) puts the files back from the trash where they were.</translation>
    </message>
    <message id="1144">
        <source>1144</source>
        <translation>Show the log file</translation>
    </message>
    <message id="1145">
        <source>1145</source>
        <translation>Log file: %1</translation>
    </message>
    <message id="1146">
        <source>1146</source>
        <translation>Undo</translation>
    </message>
    <message id="1150">
        <source>1150</source>
        <translation>%1 does not exist.</translation>
    </message>
    <message id="1151">
        <source>1151</source>
        <translation>%1 is not a folder.</translation>
    </message>
    <message id="1152">
        <source>1152</source>
        <translation>%1 cannot be opened (%2).</translation>
    </message>
    <message id="1160">
        <source>1160</source>
        <translation>Marrowgate cannot start: no folder of its own could be made for the mark of its running window (%1).</translation>
    </message>
    <message id="1170">
        <source>1170</source>
        <translation>Note: no trash can be used for these folders, so their files will stay (to delete them for good, untick "Move files to the trash instead of deleting them"):</translation>
    </message>
    <message id="1180" numerus="yes">
        <source>1180</source>
        <translation>
            <numerusform>%1 / %2 file (%3%)</numerusform>
            <numerusform>%1 / %2 files (%3%)</numerusform>
        </translation>
    </message>
    <message id="1181">
        <source>1181</source>
        <translation>%1 a second</translation>
    </message>
    <message id="1182">
        <source>1182</source>
        <translation>%1 left</translation>
    </message>
    <message id="1183">
        <source>1183</source>
        <translation>Cleaning: %1</translation>
    </message>
    <message id="1184">
        <source>1184</source>
        <translation>Putting files back from the trash</translation>
    </message>
    <message id="1185">
        <source>1185</source>
        <translation>Waiting: %1</translation>
    </message>
    <message id="1186">
        <source>1186</source>
        <translation>When this cleanup ends, these folders are confirmed:</translation>
    </message>
    <message id="1187">
        <source>1187</source>
        <translation>Stop</translation>
    </message>
    <message id="1188">
        <source>1188</source>
        <translation>Stop the cleanup (Esc)</translation>
    </message>
    <message id="1189">
        <source>1189</source>
        <translation>No folder is left to clean: nothing will be deleted.</translation>
    </message>
    <message id="1190" numerus="yes">
        <source>1190</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
    <message id="1191" numerus="yes">
        <source>1191</source>
        <translation>
            <numerusform>The chosen folder %1 ends up empty and is removed too.</numerusform>
            <numerusform>The chosen folders %1 end up empty and are removed too.</numerusform>
        </translation>
    </message>
    <message id="1192" numerus="yes">
        <source>1192</source>
        <translation>
            <numerusform>The chosen folder %1 ended up empty and was removed.</numerusform>
            <numerusform>The chosen folders %1 ended up empty and were removed.</numerusform>
        </translation>
    </message>
    <message id="1193">
        <source>1193</source>
        <translation>Moved to the trash: %1, failed: %2, stayed: %3</translation>
    </message>
    <message id="1194">
        <source>1194</source>
        <translation>No program was found to show the log file. It is here: %1</translation>
    </message>
    <message id="1171">
        <source>1171</source>
        <translation>Of them, Windows' own files (hidden and system, always kept): %1</translation>
    </message>
    <message id="1172">
        <source>1172</source>
        <translation>Online-only files: %1 (never downloaded and never read: their image size is not checked, so none goes as a small image)</translation>
    </message>
    <message id="1173">
        <source>1173</source>
        <translation>Marrowgate is already open with other rights (run as administrator, for example), so the folders cannot be handed to it. Close the open window and try again.</translation>
    </message>
    <message id="1300">
        <source>1300</source>
        <translation>Usage: marrowgate-cli [OPTIONS] FOLDER...
       marrowgate-cli --undo [RUN] [-y] [-n]
       marrowgate-cli --history
Empties each FOLDER of every file whose extension is not kept: the same cleanup
and log as the Marrowgate window, with its settings (settings.ini) as defaults.

  -k, --keep LIST         extensions to keep, separated by commas
                          (default: the settings' keep list)
  -p, --permanent         delete for good (default: the settings' mode)
      --trash             move to the trash
  -s, --small-images WxH  also remove kept images smaller than W x H pixels
  -n, --dry-run           show what would go and stay; remove nothing
  -y, --yes               do not ask (without it, a terminal is asked y/N;
                          with no terminal, nothing is done)
      --json              print the preview and the result as JSON
      --no-log            do not write the log file
      --undo [RUN]        put back what the last trash run (or RUN) moved
      --history           list the trash runs that can be undone (RUN: the
                          number or the id shown)
  -q, --quiet             print errors only
  -v, --verbose           print each log line as it happens
      --list              print each file that would go (-n) or went, one a line
  -0, --null              the list as raw names, each ended by NUL (xargs -0)
  -h, --help              show this help
  -V, --version           show the version

Exit codes: 0 done; 1 some files failed or were skipped; 2 bad usage;
3 refused (a folder that cannot be cleaned, or no confirmation);
130 stopped by Ctrl+C.</translation>
    </message>
    <message id="1301">
        <source>1301</source>
        <translation>marrowgate-cli: %1
Try 'marrowgate-cli --help' for more.</translation>
    </message>
    <message id="1302">
        <source>1302</source>
        <translation>unknown option: %1</translation>
    </message>
    <message id="1303">
        <source>1303</source>
        <translation>option %1 needs a value</translation>
    </message>
    <message id="1304">
        <source>1304</source>
        <translation>not a size in pixels (WxH, for example 300x300): %1</translation>
    </message>
    <message id="1305">
        <source>1305</source>
        <translation>no folder given</translation>
    </message>
    <message id="1306">
        <source>1306</source>
        <translation>--undo takes one run at most and no folder; --history takes nothing</translation>
    </message>
    <message id="1307">
        <source>1307</source>
        <translation>--permanent and --trash cannot go together</translation>
    </message>
    <message id="1310">
        <source>1310</source>
        <translation>Go ahead? [y/N] </translation>
    </message>
    <message id="1311">
        <source>1311</source>
        <translation>Not done: there is no terminal to ask. Give --yes to run without asking.</translation>
    </message>
    <message id="1312">
        <source>1312</source>
        <translation>Cancelled: nothing was removed.</translation>
    </message>
    <message id="1313">
        <source>1313</source>
        <translation>Dry run: nothing was removed.</translation>
    </message>
    <message id="1340">
        <source>1340</source>
        <translation>Moved to the trash: %1, failed: %2, skipped: %3, stayed: %4 (%5 seconds)</translation>
    </message>
    <message id="1341">
        <source>1341</source>
        <translation>--null and --json cannot be given together</translation>
    </message>
    <message id="1315">
        <source>1315</source>
        <translation>Removed: %1, failed: %2, skipped: %3, stayed: %4 (%5 seconds)</translation>
    </message>
    <message id="1316">
        <source>1316</source>
        <translation>%1 files that the last trash run moved can be put back.</translation>
    </message>
    <message id="1317">
        <source>1317</source>
        <translation>Not done:</translation>
    </message>
    <message id="1318">
        <source>1318</source>
        <translation>Small images: narrower than %1 px or lower than %2 px</translation>
    </message>
    <message id="1319">
        <source>1319</source>
        <translation>Error: %1</translation>
    </message>
    <message id="1320">
        <source>1320</source>
        <translation>option %1 takes no value</translation>
    </message>
    <message id="1321">
        <source>1321</source>
        <translation>%1  %2  %3 files  %4  [%5]</translation>
    </message>
    <message id="1322">
        <source>1322</source>
        <translation>There is no run %1 to undo (marrowgate-cli --history lists them)</translation>
    </message>
    <message id="1323">
        <source>1323</source>
        <translation> (interrupted)</translation>
    </message>
    <message id="1324">
        <source>1324</source>
        <translation> (in use)</translation>
    </message>
    <message id="1350">
        <source>1350</source>
        <translation>marrowgate-cli: write error on standard output: %1</translation>
    </message>
    <message id="2001">
        <source>2001</source>
        <translation>Marrowgate  ver 2.2.0</translation>
    </message>
    <message id="2002">
        <source>2002</source>
        <translation>(1) Conditions</translation>
    </message>
    <message id="2003">
        <source>2003</source>
        <translation>Extensions to keep (every other file is deleted)</translation>
    </message>
    <message id="2004">
        <source>2004</source>
        <translation>jpg,png,webp</translation>
    </message>
    <message id="2005">
        <source>2005</source>
        <translation>Type the extensions of the files to keep, separated by commas.</translation>
    </message>
    <message id="2006">
        <source>2006</source>
        <translation>Delete small images even when their extension is kept</translation>
    </message>
    <message id="2007">
        <source>2007</source>
        <translation>Images: jpg, jpeg, png, gif, bmp, webp, avif, heic, hif</translation>
    </message>
    <message id="2008">
        <source>2008</source>
        <translation>An image is small below (W × H)</translation>
    </message>
    <message id="2009">
        <source>2009</source>
        <translation>W</translation>
    </message>
    <message id="2010">
        <source>2010</source>
        <translation>300</translation>
    </message>
    <message id="2011">
        <source>2011</source>
        <translation>px (below)</translation>
    </message>
    <message id="2012">
        <source>2012</source>
        <translation>H</translation>
    </message>
    <message id="2013">
        <source>2013</source>
        <translation>300</translation>
    </message>
    <message id="2014">
        <source>2014</source>
        <translation>px (below)</translation>
    </message>
    <message id="2015">
        <source>2015</source>
        <translation>Move files to the trash instead of deleting them</translation>
    </message>
    <message id="2016">
        <source>2016</source>
        <translation>Record the results in a log file</translation>
    </message>
    <message id="2017">
        <source>2017</source>
        <translation>(2) Folders to clean</translation>
    </message>
    <message id="2018">
        <source>2018</source>
        <translation>Drop folders here (several at once)</translation>
    </message>
    <message id="2019">
        <source>2019</source>
        <translation>(or drop them on the program's icon)</translation>
    </message>
    <message id="2020">
        <source>2020</source>
        <translation>(3) Results</translation>
    </message>
    <message id="2021">
        <source>2021</source>
        <translation>RichEdit1</translation>
    </message>
    <message id="2022">
        <source>2022</source>
        <translation>Choose the folders to clean</translation>
    </message>
    <message id="2023">
        <source>2023</source>
        <translation>Progress</translation>
    </message>
</context>
</TS>
