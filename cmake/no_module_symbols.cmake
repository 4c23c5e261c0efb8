# cmake -DNM=nm -DPROGRAMS=a|b -P no_module_symbols.cmake
#
# The programs reach the module only through libhadoop.so's exported
# factories: none of them may define or name a symbol of its namespaces, or
# define one of its factories itself.
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(failures "")
foreach(p IN LISTS PROGRAMS)
  execute_process(COMMAND ${NM} -C ${p} RESULT_VARIABLE rc OUTPUT_VARIABLE syms ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -C ${p} failed: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]*(hadoop::|hive::|hbase::| T _make_)[^\n]*" found "${syms}")
  if(found)
    list(JOIN found "\n  " lines)
    string(APPEND failures "${p} carries module code:\n  ${lines}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
