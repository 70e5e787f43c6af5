# The exes' icon (16 to 256 px, drawn from the program's SVG icon), version
# and manifest.
find_program(MUSTERIEKRANI_RSVG rsvg-convert REQUIRED)
find_program(MUSTERIEKRANI_PYTHON python3 REQUIRED)

# Who makes the program, as data/copyright names the holder: the exes'
# properties and the installer's entry in the installed-apps list show it.
set(MUSTERIEKRANI_PUBLISHER "Müşteri ekranı developers")
set(MUSTERIEKRANI_COPYRIGHT_YEAR 2026)

set(_icon_svg ${PROJECT_SOURCE_DIR}/data/org.musteriekrani.musteriekrani.svg)
set(_icon ${CMAKE_BINARY_DIR}/windows/musteriekrani.ico)
set(_pngs)
foreach(size 16 20 24 32 40 48 64 96 128 256)
    set(png ${CMAKE_BINARY_DIR}/windows/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${MUSTERIEKRANI_RSVG} -w ${size} -h ${size} -o ${png} ${_icon_svg}
        DEPENDS ${_icon_svg} VERBATIM)
    list(APPEND _pngs ${png})
endforeach()
add_custom_command(OUTPUT ${_icon}
    COMMAND ${MUSTERIEKRANI_PYTHON} ${PROJECT_SOURCE_DIR}/src/windows/make-icon.py ${_icon} ${_pngs}
    DEPENDS ${_pngs} ${PROJECT_SOURCE_DIR}/src/windows/make-icon.py VERBATIM)
add_custom_target(musteriekrani_icon DEPENDS ${_icon})

function(musteriekrani_windows_resources target description)
    set(ICON ${_icon})
    set(MANIFEST ${PROJECT_SOURCE_DIR}/src/windows/musteriekrani.manifest)
    set(NAME ${target})
    set(DESCRIPTION ${description})
    set(VERSION ${PROJECT_VERSION})
    set(PUBLISHER ${MUSTERIEKRANI_PUBLISHER})
    set(COPYRIGHT_YEAR ${MUSTERIEKRANI_COPYRIGHT_YEAR})
    set(VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
    if(PROJECT_VERSION_PATCH)
        set(VERSION_COMMAS
            "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    endif()
    set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/src/windows/resources.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${_icon};${MANIFEST}")
    add_dependencies(${target} musteriekrani_icon)
endfunction()

# What the installer (src/windows/musteriekrani.nsi, built by
# scripts/build-windows) takes from the build: version, publisher, icon.
set(_quad "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
if(PROJECT_VERSION_PATCH)
    set(_quad "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/windows/build.nsh CONTENT [[
!define VERSION "@PROJECT_VERSION@"
!define VERSION_QUAD "@_quad@"
!define PUBLISHER "@MUSTERIEKRANI_PUBLISHER@"
!define COPYRIGHT_YEAR "@MUSTERIEKRANI_COPYRIGHT_YEAR@"
!define ICON "@_icon@"
]] @ONLY)
