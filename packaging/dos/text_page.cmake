# A manual page as DOS text: mandoc's ASCII rendering without the
# overstrikes of bold and underline, with CR LF line ends.
#   cmake -DMANDOC=... -DPAGE=x.1 -DOUT=X.TXT -P text_page.cmake
execute_process(COMMAND ${MANDOC} -T ascii ${PAGE} COMMAND col -bx
  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "mandoc or col failed on ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
