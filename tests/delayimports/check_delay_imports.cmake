# Checks that a program loads the named DLLs only on first use: none is in its
# ordinary import table (which Wine loads, and initialises, before WinMain),
# and each is still named in the file, for its delay-import descriptor.
# -DOBJDUMP=... -DFILE=a.exe -DDLLS=comctl32,shell32
string(REPLACE "," ";" dlls "${DLLS}")
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imported "${out}")
string(TOLOWER "${imported}" imported)
file(STRINGS ${FILE} names REGEX "^[A-Za-z0-9_]+\\.[Dd][Ll][Ll]$")
string(TOLOWER "${names}" names)
foreach(dll ${dlls})
  string(TOLOWER "${dll}.dll" name)
  if("${imported}" MATCHES "dll name: ${name}")
    message(FATAL_ERROR "${FILE} imports ${name} at load time; list the function it "
                        "uses in cmake/delayimports/${dll}.def")
  endif()
  list(FIND names ${name} found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${FILE} does not name ${name}: no delay-import descriptor")
  endif()
endforeach()
message(STATUS "${FILE} delay-loads ${DLLS}")
