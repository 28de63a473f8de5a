# Makes the one self-contained page: web/page.html with the program (its
# JavaScript, with the WebAssembly inside) and the icon put in, and its
# content security policy given the hashes of its own scripts and styles.
#
#     cmake -DPAGE=page.html -DPROGRAM=mirabuz.js -DICON=mirabuz.svg -DOUTPUT=mirabuz.html -P inline.cmake
cmake_minimum_required(VERSION 3.25)

# A SHA-256 digest as a policy's source expression: 'sha256-' and the
# digest's bytes in base64.
function(policy_hash text out)
    string(SHA256 hex "${text}")
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    # 32 bytes: ten groups of three, then two bytes and one "=".
    string(APPEND hex "00")
    set(base64 "")
    foreach(at RANGE 0 64 6)
        string(SUBSTRING "${hex}" ${at} 6 group)
        math(EXPR bits "0x${group}")
        foreach(shift 18 12 6 0)
            math(EXPR index "(${bits} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 letter)
            string(APPEND base64 "${letter}")
        endforeach()
    endforeach()
    string(SUBSTRING "${base64}" 0 43 base64)
    set(${out} "'sha256-${base64}='" PARENT_SCOPE)
endfunction()

# The hashes of what stands between each <tag> and </tag> of the page.
function(policy_hashes page tag out)
    set(hashes "")
    set(rest "${page}")
    while(TRUE)
        string(FIND "${rest}" "<${tag}>" start)
        if(start EQUAL -1)
            break()
        endif()
        string(LENGTH "<${tag}>" opening)
        math(EXPR start "${start} + ${opening}")
        string(SUBSTRING "${rest}" ${start} -1 rest)
        string(FIND "${rest}" "</${tag}>" end)
        string(SUBSTRING "${rest}" 0 ${end} content)
        policy_hash("${content}" hash)
        list(APPEND hashes "${hash}")
        string(SUBSTRING "${rest}" ${end} -1 rest)
    endwhile()
    list(JOIN hashes " " hashes)
    set(${out} "${hashes}" PARENT_SCOPE)
endfunction()

file(READ ${PAGE} page)
file(READ ${PROGRAM} program)
file(READ ${ICON} icon)
# The icon as a data URL in a quoted attribute: the characters that a URL or
# the attribute would read otherwise, or that a URL may not hold at all
# (spaces, which browsers forgive and validators do not), percent-encoded,
# "%" first.
foreach(pair "%;%25" "#;%23" "\";%22" "<;%3C" ">;%3E" "&;%26" "\n;%0A" " ;%20" "\t;%09")
    list(GET pair 0 character)
    list(GET pair 1 code)
    string(REPLACE "${character}" "${code}" icon "${icon}")
endforeach()
# A script ends at the first "</script", wherever it stands.
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "@ICON@" "${icon}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
policy_hashes("${page}" script scripts)
policy_hashes("${page}" style styles)
string(REPLACE "@SCRIPT_HASHES@" "${scripts}" page "${page}")
string(REPLACE "@STYLE_HASHES@" "${styles}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
