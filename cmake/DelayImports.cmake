# Delay-loaded system DLLs.
#
# Wine initialises comctl32 while it loads a program's imports, and that
# starts and waits for its desktop process before WinMain runs: most of a
# second in which none of our code can run. shell32 and comdlg32 pull
# comctl32 in with them. Delay-loading the three lets WinMain start the
# CPU-speed measurement first, so that the desktop starts beside it, on the
# first call into one of them. ws2_32 serves the update check alone, which
# runs on a thread of its own once the main dialog is up; loaded at start it
# would only delay the measurement.
#
# Each .def in cmake/delayimports/ lists the functions the program uses, under
# their 32-bit stdcall names (name@bytes of arguments). A function missing
# there is silently taken from the ordinary import library instead, and the DLL
# loads at start again: the delay_imports test catches that.
#
# dlltool -y makes, for each function, a slot (__imp_Name) that first holds
# the address of a stub, and the stub, which loads the DLL, fills the slot and
# jumps on. On i386, ld takes such an object for an ordinary import thunk and
# drops the stub's code when nothing calls the stub by name (our calls go
# through the slot), which leaves the slot 0: the first call jumps to address
# 0. A generated source file names every stub, so ld keeps them all; the
# delay_import_slots test checks every slot of the linked image.

find_program(DELAYIMPORTS_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${MINGW_PREFIX}-dlltool REQUIRED)

# delay_import_dlls(<target> <dll-stem>...): links <target> against delay-import
# libraries made from cmake/delayimports/<dll-stem>.def.
function(delay_import_dlls target)
  set(dir ${CMAKE_BINARY_DIR}/delayimports)
  file(MAKE_DIRECTORY ${dir})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  foreach(stem ${ARGN})
    set(source ${PROJECT_SOURCE_DIR}/cmake/delayimports/${stem}.def)
    set(lib ${dir}/libdelay_${stem}.a)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      # x86-64 has one calling convention and no name decoration.
      file(READ ${source} text)
      string(REGEX REPLACE "@[0-9]+" "" text "${text}")
      set(def ${dir}/${stem}.def)
      file(WRITE ${def}.tmp "${text}")
      configure_file(${def}.tmp ${def} COPYONLY)
      set(flags)
    else()
      set(def ${source})
      # -k: the DLL exports the names undecorated.
      set(flags -k)
    endif()
    add_custom_command(OUTPUT ${lib}
      COMMAND ${DELAYIMPORTS_DLLTOOL} -m ${machine} ${flags} -d ${def} -y ${lib}
      DEPENDS ${def} ${source}
      COMMENT "Delay-import library for ${stem}"
      VERBATIM)
    add_custom_target(${target}_delay_${stem} DEPENDS ${lib})
    add_dependencies(${target} ${target}_delay_${stem})
    # Whole, so that its entry points are defined before ld reaches the static
    # libraries that call them, and the ordinary import library after them.
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    _delay_import_keep_stubs(${target} ${stem} ${source} ${dir})
  endforeach()
endfunction()

# Writes <dir>/<target>_<stem>_stubs.c, which takes the address of every stub of
# <source> (see the note at the top), and adds it to <target>.
function(_delay_import_keep_stubs target stem source dir)
  file(STRINGS ${source} lines)
  set(decls "")
  set(refs "")
  set(i 0)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^(LIBRARY|EXPORTS)")
      continue()
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      string(REGEX REPLACE "@[0-9]+$" "" symbol "${line}")
    else()
      set(symbol "_${line}")
    endif()
    string(APPEND decls "extern char delay_stub_${i} __asm__(\"${symbol}\");\n")
    string(APPEND refs "  &delay_stub_${i},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  set(file ${dir}/${target}_${stem}_stubs.c)
  file(WRITE ${file}.tmp
    "/* Generated from cmake/delayimports/${stem}.def by cmake/DelayImports.cmake. */\n"
    "${decls}"
    "__attribute__((used)) static const void *const delay_stubs_${stem}[] = {\n"
    "${refs}};\n")
  configure_file(${file}.tmp ${file} COPYONLY)
  target_sources(${target} PRIVATE ${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
