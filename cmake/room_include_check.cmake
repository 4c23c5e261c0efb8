# cmake -DCXX=... -DROOM=... -DDIRS=a|b -DFORBIDDEN=h1|h2 -DOWN=header -DWORK=dir -P room_include_check.cmake
#
# Preprocesses one include at a time with the include directories a room's
# sources compile with: each header of a room it must not see has to be
# "No such file", and a header of its own has to be found (which shows the
# directories are the room's and the check itself works).
string(REPLACE "|" ";" DIRS "${DIRS}")
string(REPLACE "|" ";" FORBIDDEN "${FORBIDDEN}")
set(flags "")
foreach(d IN LISTS DIRS)
  list(APPEND flags "-I${d}")
endforeach()
file(MAKE_DIRECTORY ${WORK})

function(preprocess header out_rc out_text)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(src ${WORK}/${name}.cpp)
  file(WRITE ${src} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++17 -E ${flags} ${src} -o /dev/null
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${err}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(h IN LISTS FORBIDDEN)
  preprocess(${h} rc err)
  string(FIND "${err}" "${h}: No such file or directory" missing)
  if(rc EQUAL 0 OR missing EQUAL -1)
    string(APPEND failures "${ROOM} reaches ${h}, which its room table entry does not allow\n${err}\n")
  endif()
endforeach()
if(OWN)
  preprocess(${OWN} rc err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${ROOM} cannot preprocess its own ${OWN}:\n${err}\n")
  endif()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH FORBIDDEN n)
message(STATUS "${ROOM}: ${n} forbidden rooms unreachable")
