# Runs the replay tool with the icon's key script, then make_icon on its dump.
# Called with -DREPLAY= -DMAKE_ICON= -DKEYS= -DDUMP= -DICON= and optionally
# -DSIZES= with ICON a folder: then one icon-SIZE.png for each size there.
file(READ ${KEYS} keys)
string(STRIP "${keys}" keys)
execute_process(COMMAND ${REPLAY} --keys "${keys}" --dump ${DUMP} RESULT_VARIABLE status)
if(NOT status EQUAL 100)
    message(FATAL_ERROR "the replay tool ended with status ${status}")
endif()
if(DEFINED SIZES)
    file(MAKE_DIRECTORY ${ICON})
    foreach(size ${SIZES})
        execute_process(COMMAND ${MAKE_ICON} ${DUMP} ${ICON}/icon-${size}.png ${size}
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "make_icon ended with status ${status}")
        endif()
    endforeach()
    return()
endif()
# The folder may not be there yet: the sized icons, which make it too, can
# be made at the same time.
get_filename_component(folder ${ICON} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${MAKE_ICON} ${DUMP} ${ICON} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_icon ended with status ${status}")
endif()
