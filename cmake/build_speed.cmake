# How the tree compiles fast: the settings that decide the build's time, in one place, for every target.
#
# Unity builds: each target compiles its sources in batches, one translation unit per batch, so that the headers
# every file includes (the standard library, GoogleTest, Qt) are parsed and their templates instantiated once per
# batch rather than once per file. Two files whose file-local names clash never share a batch: the layers' libraries
# and the test programs (property K7_UNITY_SEPARATE_BATCHES) put them in different batches (K7_UNITY_APART below, by
# file name, wherever the file sits); in any other target such a file compiles alone.
# A batch changes the order in which a test program meets its test cases (GoogleTest runs them in the order their
# files were compiled), so every test sets up the state it relies on rather than taking it from the one before.
# A file-local helper of one file that merely overloads another file's helper of the same name compiles without a
# word and may be called in its place: scripts/check_unity_names.sh finds these in a test build.
option(K7_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(K7_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")
# A test program's files are small next to the headers each includes (GoogleTest, the layers' headers): larger
# batches parse these fewer times for the same tests.
set(K7_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch of a test program")
if(K7_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${K7_UNITY_BATCH_SIZE})
  # A test's class derived from its file's fixture in an anonymous namespace is as local as it was before; GCC only
  # says otherwise because the file is now included by the batch rather than compiled as the main file.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# Files that clash with files of their target not named in K7_UNITY_APART (a test program's files): they share
# batches only among themselves, away from their target's other files, or compile alone in a target without
# K7_UNITY_SEPARATE_BATCHES. Each would parse GoogleTest and the layers' headers for itself, several seconds of the
# sanitized build per file, were they to compile alone in a test program.
set(K7_UNITY_SEPARATE
  assembly_time_directives_test.cpp breakpoints_dialog_model_test.cpp breakpoints_session_test.cpp
  build_commands_test.cpp declarations_test.cpp dialog_bars_test.cpp directives_test.cpp edit_view_test.cpp
  expr_test.cpp fake_parport_kernel.cpp find_dialogs_test.cpp find_in_files_dialog_test.cpp fixup_directions_test.cpp
  fixup_kinds_test.cpp hash_directives_test.cpp ice_board_probe_test.cpp ice_driver_encoding_test.cpp
  ice_ev_identify_test.cpp ice_reset_test.cpp ice_run_bench.cpp ice_t0_buffer_ram_test.cpp ice_t0_command_test.cpp
  ice_t0_ram_test.cpp ice_t0_setup_test.cpp ice_t0_step_test.cpp ice_usb_adapter_e2e_test.cpp
  ice_usb_adapter_run_test.cpp ice_usb_adapter_test.cpp image_conversions_test.cpp ini_file_test.cpp
  keyword_tables_test.cpp lcd_edit_dialog_test.cpp macros_test.cpp operands_test.cpp procedures_test.cpp
  ram_operand_kinds_test.cpp ram_operand_words_test.cpp sim_trace_test.cpp syntax_asm_test.cpp
  sys_register_layout_test.cpp target_values_pages_test.cpp target_values_ram_test.cpp typed_operand_test.cpp
  usb_adapter_model.cpp
)

# Pairs of files of one target that never share a batch, "<file>:<file>": a name that both define in an anonymous
# namespace (or as static), or a file whose `using namespace` at file scope makes the other's calls ambiguous (it
# reaches every later file of its batch). A compiler error of a batch, or scripts/check_unity_names.sh, names a new
# pair.
set(K7_UNITY_APART
  assembly_pass.cpp:include_directives.cpp
  assembly_time_directives_test.cpp:expr_test.cpp
  assembly_time_directives_test.cpp:syntax_asm_test.cpp
  assembly_time_directives_test.cpp:typed_operand_test.cpp
  auto_items.cpp:register_view_state.cpp
  auto_items.cpp:watch_items.cpp
  auto_view.cpp:reg_view.cpp
  auto_view.cpp:tab_hbar.cpp
  breakpoints_session_test.cpp:target_values_pages_test.cpp
  breakpoints_session_test.cpp:target_values_ram_test.cpp
  chip_attributes.cpp:option_rules.cpp
  chip_select_test.cpp:fixup_link_test.cpp
  clock_control_dlg.cpp:tool_dialog_services.cpp
  cond_directives.cpp:hash_directives.cpp
  data_tip_source.cpp:editor_windows.cpp
  data_tip_source.cpp:qt_services.cpp
  data_tip_source.cpp:shell_parts.cpp
  data_tip_source.cpp:tool_dialog_services.cpp
  data_tip_text.cpp:watch_items.cpp
  declarations_test.cpp:directives_test.cpp
  declarations_test.cpp:macros_test.cpp
  declarations_test.cpp:procedures_test.cpp
  dialog_bars_test.cpp:lcd_edit_dialog_test.cpp
  directives_test.cpp:macros_test.cpp
  directives_test.cpp:procedures_test.cpp
  disassembly_view.cpp:edit_view.cpp
  edit_view.cpp:output_pane.cpp
  edit_view_test.cpp:find_dialogs_test.cpp
  editor_windows.cpp:qt_services.cpp
  editor_windows.cpp:shell_parts.cpp
  editor_windows.cpp:tool_dialog_services.cpp
  expr_eval.cpp:expr_operators.cpp
  find_dialogs_test.cpp:find_in_files_dialog_test.cpp
  fixup_chip_fields.cpp:fixup_multiword.cpp
  flow_compiler.cpp:flow_rule_tests.cpp
  ice_board_probe.cpp:ice_board_selftest.cpp
  ice_board_probe.cpp:ice_fpga_config.cpp
  ice_board_selftest.cpp:ice_fpga_config.cpp
  ice_driver_encoding_test.cpp:ice_t0_setup_test.cpp
  ice_ev_identify_test.cpp:ice_t0_ram_test.cpp
  ice_ev_identify_test.cpp:ice_t0_step_test.cpp
  ice_ev_identify_test.cpp:ice_usb_adapter_e2e_test.cpp
  ice_t0_download.cpp:ice_t0_epp.cpp
  ice_t0_download.cpp:ice_t0_step.cpp
  ice_t0_download.cpp:ice_t0_target.cpp
  ice_t0_epp.cpp:ice_t0_identify.cpp
  ice_t0_epp.cpp:ice_t0_stop.cpp
  ice_t0_free_run.cpp:ice_t0_run_commands.cpp
  ice_t0_free_run.cpp:ice_t0_run_steps.cpp
  ice_t0_free_run.cpp:ice_t0_step.cpp
  ice_t0_free_run.cpp:ice_t0_stop.cpp
  ice_t0_ram_test.cpp:ice_t0_step_test.cpp
  ice_t0_ram_test.cpp:ice_usb_adapter_e2e_test.cpp
  ice_t0_run_commands.cpp:ice_t0_run_steps.cpp
  ice_t0_run_commands.cpp:ice_t0_step.cpp
  ice_t0_run_commands.cpp:ice_t0_stop.cpp
  ice_t0_run_steps.cpp:ice_t0_step.cpp
  ice_t0_run_steps.cpp:ice_t0_stop.cpp
  ice_t0_setup_test.cpp:ice_usb_adapter_test.cpp
  ice_t0_step.cpp:ice_t0_stop.cpp
  ice_t0_step.cpp:ice_t0_target.cpp
  ice_t0_step_test.cpp:ice_usb_adapter_e2e_test.cpp
  ice_t1_run_commands.cpp:ice_t1_run_halt.cpp
  ice_t1_run_commands.cpp:ice_t1_run_steps.cpp
  ice_usb_ice_ops.cpp:ice_usb_ice_run.cpp
  image_report.cpp:test_image.cpp
  keyword_tables_test.cpp:syntax_asm_test.cpp
  lcd_edit_dialog.cpp:toolbar_icons.cpp
  macro_text.cpp:tokenizer.cpp
  macro_text.cpp:tokenizer_skip.cpp
  macro_text.cpp:tokenizer_words.cpp
  macros_test.cpp:procedures_test.cpp
  operands.cpp:ram_operand_kinds.cpp
  operands.cpp:syntax_asm.cpp
  operands_test.cpp:ram_operand_kinds_test.cpp
  qt_services.cpp:shell_parts.cpp
  qt_services.cpp:tool_dialog_services.cpp
  register_effects.cpp:sim_clock.cpp
  shell_parts.cpp:tool_dialog_services.cpp
  sim_exec.cpp:sim_trace_undo.cpp
  sim_run.cpp:sim_trace.cpp
  string_pool_test.cpp:tokenizer_runs_test.cpp
  string_pool_test.cpp:tokenizer_test.cpp
  string_pool_test.cpp:tokenizer_words_test.cpp
  struct_members.cpp:typed_decl.cpp
  symbol_name_index_test.cpp:tokenizer_runs_test.cpp
  symbol_name_index_test.cpp:tokenizer_test.cpp
  symbol_name_index_test.cpp:tokenizer_words_test.cpp
  symbols_test.cpp:tokenizer_runs_test.cpp
  symbols_test.cpp:tokenizer_test.cpp
  symbols_test.cpp:tokenizer_words_test.cpp
  syntax_asm_test.cpp:typed_operand_test.cpp
  target_values_pages.cpp:target_values_ram.cpp
  target_values_pages_test.cpp:target_values_ram_test.cpp
)

# A file's batch is a property of the file in its folder, shared by every target of the folder that compiles it (the
# test programs' common main): two targets that would put it in different batches would each get the other's.
function(k7_unity_group target source group)
  get_source_file_property(before ${source} TARGET_DIRECTORY ${target} UNITY_GROUP)
  if(before AND NOT before STREQUAL group)
    message(FATAL_ERROR "${source} is in two targets of one folder that batch it differently (${before}, ${group} "
      "in ${target}): give one of the targets its own copy, or no K7_UNITY_SEPARATE_BATCHES.")
  endif()
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
endfunction()

# Sets <result> ON when a batch of the given files holds a file that <name> must be kept apart from (k7_apart_<name>,
# the caller's list).
function(k7_unity_holds_partner result name)
  set(${result} OFF PARENT_SCOPE)
  foreach(other ${ARGN})
    if(other IN_LIST k7_apart_${name})
      set(${result} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Puts the file <source> (<name>) in the batch <chosen> of the caller's <batches>, a new one when <chosen> is empty:
# its files are the list <members prefix><batch>, its unity group <group prefix><batch>.
macro(k7_unity_add_to_batch members_prefix group_prefix)
  if(chosen STREQUAL "")
    list(LENGTH batches chosen)
    list(APPEND batches ${chosen})
    set(${members_prefix}${chosen} "")
  endif()
  list(APPEND ${members_prefix}${chosen} ${name})
  k7_unity_group(${target} ${source} ${group_prefix}${chosen})
endmacro()

# The batches of a target: its files of K7_UNITY_SEPARATE_BATCHES and those that name a file of K7_UNITY_APART.
# Its other files fill as many batches of about its UNITY_BUILD_BATCH_SIZE as they need (a last batch of a file or
# two would parse the headers again for little): first each file that must be kept apart from another of the target,
# in the emptiest batch that holds none of them (a new batch when every one does), then the rest in order, each batch
# filled up before the next. Its files of K7_UNITY_SEPARATE (test programs only) then share batches of their own, each
# in the first of them that has room and no file to keep apart from.
function(k7_unity_separate_batches target sources)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  set(names "")
  set(batched "")
  set(separate "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    # A file with options of its own compiles alone whatever its batch.
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      continue()
    endif()
    get_filename_component(name ${source} NAME)
    list(APPEND names ${name})
    if(name IN_LIST K7_UNITY_SEPARATE)
      list(APPEND separate ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)

  # The partners of each file of the target: the files of the target it never shares a batch with.
  foreach(pair ${K7_UNITY_APART})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 first)
    list(GET pair 1 second)
    if(first IN_LIST names AND second IN_LIST names)
      list(APPEND k7_apart_${first} ${second})
      list(APPEND k7_apart_${second} ${first})
    endif()
  endforeach()

  list(LENGTH batched count)
  math(EXPR batch_count "(${count} + ${size} / 2) / ${size}")
  if(batch_count LESS 1)
    set(batch_count 1)
  endif()
  math(EXPR last "${batch_count} - 1")
  set(batches "")
  foreach(batch RANGE ${last})
    list(APPEND batches ${batch})
    set(k7_batch_${batch} "")
  endforeach()
  set(free "")
  set(index -1)
  foreach(source ${batched})
    math(EXPR index "${index} + 1")
    get_filename_component(name ${source} NAME)
    if(NOT k7_apart_${name})
      list(APPEND free ${source})
      continue()
    endif()
    # The batch that its place among the files gives it, when that holds none of its partners; else the emptiest
    # that holds none.
    math(EXPR preferred "${index} * ${batch_count} / ${count}")
    k7_unity_holds_partner(clash ${name} ${k7_batch_${preferred}})
    set(chosen ${preferred})
    set(search "")
    if(clash)
      set(chosen "")
      set(search ${batches})
    endif()
    set(chosen_size 0)
    foreach(batch ${search})
      k7_unity_holds_partner(clash ${name} ${k7_batch_${batch}})
      list(LENGTH k7_batch_${batch} batch_size)
      if(NOT clash AND (chosen STREQUAL "" OR batch_size LESS chosen_size))
        set(chosen ${batch})
        set(chosen_size ${batch_size})
      endif()
    endforeach()
    k7_unity_add_to_batch(k7_batch_ batch)
  endforeach()
  list(LENGTH batches batch_count)
  math(EXPR room "(${count} + ${batch_count} - 1) / ${batch_count}")
  foreach(source ${free})
    get_filename_component(name ${source} NAME)
    foreach(batch ${batches})
      list(LENGTH k7_batch_${batch} batch_size)
      if(batch_size LESS room)
        set(chosen ${batch})
        break()
      endif()
    endforeach()
    k7_unity_add_to_batch(k7_batch_ batch)
  endforeach()

  set(batches "")
  foreach(source ${separate})
    get_filename_component(name ${source} NAME)
    set(chosen "")
    foreach(batch ${batches})
      list(LENGTH k7_apart_batch_${batch} batch_size)
      if(batch_size GREATER_EQUAL size)
        continue()
      endif()
      k7_unity_holds_partner(clash ${name} ${k7_apart_batch_${batch}})
      if(NOT clash)
        set(chosen ${batch})
        break()
      endif()
    endforeach()
    k7_unity_add_to_batch(k7_apart_batch_ apart)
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
  # So is a pair of K7_UNITY_APART of which a file is no longer in the tree.
  set(apart_names "")
  foreach(pair ${K7_UNITY_APART})
    string(REPLACE ":" ";" names ${pair})
    list(APPEND apart_names ${names})
    foreach(name ${names})
      if(NOT name IN_LIST tree_names)
        list(APPEND stale ${pair})
      endif()
    endforeach()
  endforeach()
  if(stale)
    list(JOIN stale " " stale)
    message(FATAL_ERROR "K7_UNITY_SEPARATE or K7_UNITY_APART (cmake/build_speed.cmake) names files that are not in "
      "the tree: ${stale}. Put the new name of a renamed file in the lists, and take out a removed one.")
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
      # A target that takes CMake's own batches compiles every file that clashes with another alone.
      foreach(source ${sources})
        get_filename_component(name ${source} NAME)
        if(name IN_LIST K7_UNITY_SEPARATE OR name IN_LIST apart_names)
          set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
