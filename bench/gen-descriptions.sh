#!/usr/bin/env bash
# Writes a Pascal unit of COUNT description comments with directives to
# standard output, CR LF line ends, about 180 bytes a description, for the
# timing of the description reader (descriptions-linear.sh):
#
#   bench/gen-descriptions.sh COUNT > file.pas
#
# Symbols come in a scrambled order (not sorted), every description holds
# SEEALSO, LINK, BOLD and EXAMPLE tags, and one description at the end grows
# with COUNT (a tenth of the file, a tag every 50 bytes or so), so a reader
# that copies the rest of a text for every tag shows it.
set -euo pipefail
count="${1:?usage: gen-descriptions.sh COUNT}"
awk -v n="$count" 'BEGIN {
  ORS = "\r\n"
  print "unit Generated;"
  print "interface"
  for (i = 0; i < n; i++) {
    id = (i * 7919 + 13) % n
    printf "//MV_Desc_Begin(TC%d.M%d)\r\n", id, i % 1000
    printf "{Method %d of %d; see <%%LINK TC%d%%>, <%%BOLD%%>this<%%BOLD0%%>.\r\n", i % 1000, id, (id + 1) % n
    printf "<%%SEEALSO TC%d, TC%d%%><%%EXAMPLE%%>  Call(%d);}\r\n", (id + 2) % n, (id + 3) % n, id
    print "//MV_Desc_End"
    printf "procedure P%d;\r\n", i
  }
  print "//MV_Desc_Begin(TBig)"
  printf "{"
  for (i = 0; i < n * 2 / 5; i++) printf "Line %08d <%%LINK TC%d%%> <%%SEEALSO X%d%%>\r\n", i, i % n, i % 7
  print "}"
  print "//MV_Desc_End"
  print "implementation"
  print "end."
}'
