cmake_minimum_required(VERSION 3.25)
# Fails when the exe EXE imports a DLL outside the KnownDLLs, which Windows always loads from System32;
# any other DLL named in the import table is looked up beside the exe first, where a planted copy would
# win. Run as: cmake -DOBJDUMP=<objdump> -DEXE=<exe> -P importcheck.cmake
set(known
  advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll
  oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll wldap32.dll ws2_32.dll)

# objdump speaks the locale's language otherwise; the pattern below is the English one.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C LANGUAGE= "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" entries "${dump}")
if(NOT entries)
  message(FATAL_ERROR "no import table found in ${EXE}")
endif()
set(imports "")
set(bad "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "DLL Name: *" "" dll "${entry}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND imports "${dll}")
  if(NOT dll IN_LIST known)
    list(APPEND bad "${dll}")
  endif()
endforeach()
list(JOIN imports ", " shown)
if(bad)
  list(JOIN bad ", " badShown)
  message(FATAL_ERROR "${EXE} imports DLLs that are not KnownDLLs: ${badShown} (all imports: ${shown}); load them at run time from System32")
endif()
message(STATUS "imports (all KnownDLLs): ${shown}")
