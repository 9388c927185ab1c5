# Builds each layering probe and checks the outcome (see CMakeLists.txt).
function(build_probe target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(layering_probe_downward code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "a downward include failed to build:\n${out}")
endif()

foreach(probe_header IN ITEMS
    "layering_probe_core_to_serial|keelbase/serial/PropBag.h"
    "layering_probe_core_to_facade|keelbase/core/Lib.h"
    "layering_probe_runtime_to_storage|keelbase/storage/QoStream.h"
    "layering_probe_platform_to_core|keelbase/core/modFuncs.h"
    "layering_probe_platform_to_window|platform/window/HostWindow.h"
    "layering_probe_platform_to_desktop|platform/desktop/Settings.h"
    "layering_probe_window_to_desktop|platform/desktop/Settings.h"
    "layering_probe_platform_to_skin|platform/skin/SkinManager.h"
    "layering_probe_platform_to_widgets|platform/widgets/KeyedTabStrip.h"
    "layering_probe_window_to_controls|platform/controls/Control.h"
    "layering_probe_controls_to_media|platform/media/MediaPlayer.h"
    "layering_probe_media_to_shell|pagewright/shell/ProgramValues.h"
    "layering_probe_media_to_project|pagewright/project/pUIHostPic.h"
    "layering_probe_serial_to_http|keelbase/http/NameValueCollection.h"
    "layering_probe_http_to_server|keelbase/server/NetHost.h"
    "layering_probe_server_to_client|keelbase/client/pXMLHTTP.h"
    "layering_probe_core_to_database|keelbase/data/database/DataBaseStatic.h"
    "layering_probe_database_to_metadata|keelbase/data/metadata/qoProps.h"
    "layering_probe_metadata_to_query|keelbase/data/query/Condition.h"
    "layering_probe_query_to_results|keelbase/data/results/DataStatics.h"
    "layering_probe_results_to_binding|keelbase/data/binding/qoForm.h"
    "layering_probe_binding_to_controls|platform/controls/Form.h"
    "layering_probe_platform_to_data|platform/data/SqlTokens.h"
    "layering_probe_keelbase_to_paintwell|paintwell/gdiplus/cRect.h"
    "layering_probe_gdiplus_to_global|paintwell/global/cGDIPlusGlobal.h"
    "layering_probe_gdiplus_to_gdi|paintwell/gdi/cGDIPen.h"
    "layering_probe_gif_to_gdiplus|paintwell/gdiplus/cRect.h"
    "layering_probe_layerdeck_to_keelbase|keelbase/core/Lib.h"
    "layering_probe_layers_to_workspace|layerdeck/workspace/qoWorkArea.h"
    "layering_probe_kinds_to_designer|sheetcraft/designer/UI.h"
    "layering_probe_kinds_to_skin|platform/skin/SkinManager.h"
    "layering_probe_controls_to_hub|signalry/hub/EventCollection.h"
    "layering_probe_args_to_hub|signalry/hub/ObjectInfo.h"
    "layering_probe_program_to_filecourier|filecourier/FTPClient.h"
    "layering_probe_checkpost_to_keelbase|keelbase/core/Lib.h"
    "layering_probe_checks_to_model|checkpost/model/Validation.h"
    "layering_probe_tips_to_model|checkpost/model/Validation.h")
  string(REPLACE "|" ";" pair "${probe_header}")
  list(GET pair 0 probe)
  list(GET pair 1 header)
  build_probe(${probe} code out)
  if(code EQUAL 0)
    message(FATAL_ERROR "${probe}: an upward include of ${header} compiled")
  endif()
  # GCC and clang word a missing header differently.
  string(FIND "${out}" "${header}: No such file or directory" gcc_at)
  string(FIND "${out}" "'${header}' file not found" clang_at)
  if(gcc_at EQUAL -1 AND clang_at EQUAL -1)
    message(FATAL_ERROR "${probe} failed, but not on the include of ${header}:\n${out}")
  endif()
endforeach()
message(STATUS "every upward include was refused")
