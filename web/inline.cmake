# Makes the one self-contained page: web/page.html with the program (its
# JavaScript, with the WebAssembly inside) and the icon put in.
#
#     cmake -DPAGE=page.html -DPROGRAM=mirabuz.js -DICON=mirabuz.svg -DOUTPUT=mirabuz.html -P inline.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PAGE} page)
file(READ ${PROGRAM} program)
file(READ ${ICON} icon)
# The icon as a data URL in a quoted attribute: the characters that a URL or
# the attribute would read otherwise percent-encoded, "%" first.
foreach(pair "%;%25" "#;%23" "\";%22" "<;%3C" ">;%3E" "&;%26" "\n;%0A")
    list(GET pair 0 character)
    list(GET pair 1 code)
    string(REPLACE "${character}" "${code}" icon "${icon}")
endforeach()
# A script ends at the first "</script", wherever it stands.
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "@ICON@" "${icon}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
