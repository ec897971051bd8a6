# How the tree compiles fast: the settings that decide the build's time, in one place, for every target.
#
# Unity builds: each target compiles its sources in batches, one translation unit per batch, so that the headers
# every file includes (the standard library, GoogleTest, Qt) are parsed and their templates instantiated once per
# batch rather than once per file. A file whose file-local names clash with another file's in the same target stays
# a translation unit of its own (K7_UNITY_SEPARATE below, by file name, wherever the file sits), except in a test
# program, where such files share batches of their own (K7_UNITY_APART).
# A batch changes the order in which a test program meets its test cases (GoogleTest runs them in the order their
# files were compiled), so every test sets up the state it relies on rather than taking it from the one before.
# A file-local helper of one file that merely overloads another file's helper of the same name compiles without a
# word and may be called in its place: scripts/check_unity_names.sh finds these in a test build.
option(K7_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(K7_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")
if(K7_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${K7_UNITY_BATCH_SIZE})
  # A test's class derived from its file's fixture in an anonymous namespace is as local as it was before; GCC only
  # says otherwise because the file is now included by the batch rather than compiled as the main file.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# Files that compile alone: their file-local helpers share names with another file's of the same target.
set(K7_UNITY_SEPARATE
  assembly_time_directives_test.cpp auto_view.cpp breakpoints_dialog_model_test.cpp breakpoints_session_test.cpp
  build_commands_test.cpp cond_directives.cpp data_tip_source.cpp declarations_test.cpp dialog_bars_test.cpp
  directives_test.cpp edit_view.cpp edit_view_test.cpp editor_windows.cpp expr_eval.cpp expr_test.cpp
  fake_parport_kernel.cpp fill_ram.cpp find_dialogs_test.cpp find_in_files_dialog_test.cpp fixup_chip_fields.cpp
  fixup_directions_test.cpp fixup_kinds_test.cpp flow_compiler.cpp hash_directives_test.cpp ice_board_probe.cpp
  ice_board_probe_test.cpp ice_driver_encoding_test.cpp ice_driver_port.cpp ice_ev_identify.cpp
  ice_ev_identify_test.cpp ice_ev_rom_writes.cpp ice_fpga_config.cpp ice_port_direct.cpp ice_ppdev.cpp
  ice_reset_test.cpp ice_run_bench.cpp ice_t0_buffer_ram.cpp ice_t0_buffer_ram_test.cpp ice_t0_command_test.cpp
  ice_t0_download.cpp ice_t0_epp.cpp ice_t0_free_run.cpp ice_t0_identify.cpp ice_t0_ram_test.cpp
  ice_t0_run_commands.cpp ice_t0_setup_test.cpp ice_t0_step.cpp ice_t0_step_test.cpp ice_t0_stop.cpp
  ice_t1_run_commands.cpp ice_t1_run_halt.cpp ice_usb_adapter_e2e_test.cpp ice_usb_adapter_run_test.cpp
  ice_usb_adapter_test.cpp ice_usb_ice_ops.cpp image_conversions_test.cpp image_report.cpp include_directives.cpp
  ini_file_test.cpp keyword_tables_test.cpp lcd_edit_dialog_test.cpp macro_text.cpp macros_test.cpp mem_dump_model.cpp
  operands.cpp operands_test.cpp option_rules.cpp procedures_test.cpp ram_operand_kinds_test.cpp
  ram_operand_words_test.cpp register_effects.cpp shell_parts.cpp sim_pins.cpp sim_run.cpp sim_state.cpp
  sim_trace_test.cpp syntax_asm_test.cpp sys_register_layout.cpp sys_register_layout_test.cpp target_session.cpp
  target_values_pages.cpp target_values_pages_test.cpp target_values_ram_test.cpp tool_dialog_services.cpp
  toolbar_icons.cpp type_operand.cpp typed_decl.cpp typed_operand_test.cpp usb_adapter_model.cpp watch_items.cpp
)

# The test programs' files of K7_UNITY_SEPARATE do not compile alone: each would parse GoogleTest and the layers'
# headers for itself, several seconds of the sanitized build for each file. They share batches of their own, away
# from their program's other files, and two of them that clash with each other never share one: K7_UNITY_APART
# names such pairs, "<file>:<file>" (a compiler error of a batch, or scripts/check_unity_names.sh, names a new one).
# A target takes these batches with the property K7_UNITY_SEPARATE_BATCHES.
set(K7_UNITY_APART
  assembly_time_directives_test.cpp:expr_test.cpp
  assembly_time_directives_test.cpp:syntax_asm_test.cpp
  assembly_time_directives_test.cpp:typed_operand_test.cpp
  breakpoints_session_test.cpp:target_values_pages_test.cpp
  breakpoints_session_test.cpp:target_values_ram_test.cpp
  declarations_test.cpp:directives_test.cpp
  dialog_bars_test.cpp:lcd_edit_dialog_test.cpp
  declarations_test.cpp:macros_test.cpp
  declarations_test.cpp:procedures_test.cpp
  directives_test.cpp:macros_test.cpp
  directives_test.cpp:procedures_test.cpp
  edit_view_test.cpp:find_dialogs_test.cpp
  find_dialogs_test.cpp:find_in_files_dialog_test.cpp
  ice_driver_encoding_test.cpp:ice_t0_setup_test.cpp
  ice_ev_identify_test.cpp:ice_t0_ram_test.cpp
  ice_ev_identify_test.cpp:ice_t0_step_test.cpp
  ice_ev_identify_test.cpp:ice_usb_adapter_e2e_test.cpp
  ice_t0_ram_test.cpp:ice_t0_step_test.cpp
  ice_t0_ram_test.cpp:ice_usb_adapter_e2e_test.cpp
  ice_t0_setup_test.cpp:ice_usb_adapter_test.cpp
  ice_t0_step_test.cpp:ice_usb_adapter_e2e_test.cpp
  keyword_tables_test.cpp:syntax_asm_test.cpp
  macros_test.cpp:procedures_test.cpp
  operands_test.cpp:ram_operand_kinds_test.cpp
  syntax_asm_test.cpp:typed_operand_test.cpp
  target_values_pages_test.cpp:target_values_ram_test.cpp
)

# The batches of a target with K7_UNITY_SEPARATE_BATCHES: its other files in order, in as many batches of about its
# UNITY_BUILD_BATCH_SIZE as they fill (a last batch of a file or two would parse the headers again for little), then
# its files of K7_UNITY_SEPARATE, each in the first of their batches that has room and no file to keep apart from.
function(k7_unity_separate_batches target sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  set(batched "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    if(source MATCHES "\\.(cpp|cxx|cc)$" AND NOT name IN_LIST K7_UNITY_SEPARATE)
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  math(EXPR batch_count "(${count} + ${size} / 2) / ${size}")
  if(batch_count LESS 1)
    set(batch_count 1)
  endif()
  set(index 0)
  set(batches "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_filename_component(name ${source} NAME)
    if(NOT name IN_LIST K7_UNITY_SEPARATE)
      math(EXPR batch "${index} * ${batch_count} / ${count}")
      math(EXPR index "${index} + 1")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP batch${batch})
      continue()
    endif()
    set(chosen "")
    foreach(batch ${batches})
      list(LENGTH k7_batch_${batch} batch_size)
      if(batch_size GREATER_EQUAL size)
        continue()
      endif()
      set(clash OFF)
      foreach(other ${k7_batch_${batch}})
        if("${name}:${other}" IN_LIST K7_UNITY_APART OR "${other}:${name}" IN_LIST K7_UNITY_APART)
          set(clash ON)
        endif()
      endforeach()
      if(NOT clash)
        set(chosen ${batch})
        break()
      endif()
    endforeach()
    if(chosen STREQUAL "")
      list(LENGTH batches chosen)
      list(APPEND batches ${chosen})
      set(k7_batch_${chosen} "")
    endif()
    list(APPEND k7_batch_${chosen} ${name})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP apart${chosen})
  endforeach()
endfunction()

# Called once every target is defined: marks the files of K7_UNITY_SEPARATE in every target that compiles them.
function(k7_unity_separate_files)
  if(NOT K7_UNITY_BUILD)
    return()
  endif()
  # A name that no file of the tree has any more (a file renamed or removed) is an error rather than a file that
  # quietly joins a batch again under its new name.
  file(GLOB_RECURSE tree_sources LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  set(tree_names "")
  foreach(source ${tree_sources})
    get_filename_component(name ${source} NAME)
    list(APPEND tree_names ${name})
  endforeach()
  set(stale "")
  foreach(name ${K7_UNITY_SEPARATE})
    if(NOT name IN_LIST tree_names)
      list(APPEND stale ${name})
    endif()
  endforeach()
  # So is a pair of K7_UNITY_APART of which a file is no longer in the tree, or no longer in K7_UNITY_SEPARATE.
  foreach(pair ${K7_UNITY_APART})
    string(REPLACE ":" ";" names ${pair})
    foreach(name ${names})
      if(NOT name IN_LIST tree_names OR NOT name IN_LIST K7_UNITY_SEPARATE)
        list(APPEND stale ${pair})
      endif()
    endforeach()
  endforeach()
  if(stale)
    list(JOIN stale " " stale)
    message(FATAL_ERROR "K7_UNITY_SEPARATE or K7_UNITY_APART (cmake/build_speed.cmake) names files that are not in "
      "the tree, or a pair of which a file is not in K7_UNITY_SEPARATE: ${stale}. Put the new name of a renamed file "
      "in the lists, and take out a removed one.")
  endif()

  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      get_target_property(separate_batches ${target} K7_UNITY_SEPARATE_BATCHES)
      if(separate_batches)
        k7_unity_separate_batches(${target} "${sources}")
        continue()
      endif()
      foreach(source ${sources})
        get_filename_component(name ${source} NAME)
        if(name IN_LIST K7_UNITY_SEPARATE)
          set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
