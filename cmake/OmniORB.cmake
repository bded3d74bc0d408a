# Compiles an IDL file with omniidl into C++ stubs and skeletons in the build tree.
find_program(OMNIIDL omniidl REQUIRED)

function(dravel_omniidl out_var idl_file)
  get_filename_component(base ${idl_file} NAME_WE)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR})
  set(outputs ${gen_dir}/${base}.hh ${gen_dir}/${base}SK.cc ${gen_dir}/${base}DynSK.cc)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${OMNIIDL} -bcxx -Wba -Wbh=.hh -Wbs=SK.cc -Wbd=DynSK.cc -C${gen_dir} ${idl_file}
    DEPENDS ${idl_file}
    COMMENT "omniidl ${base}.idl")
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
