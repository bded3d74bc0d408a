# Each layer of src/ is one library whose headers are included as
# "<layer>/<file>.h". A library gets an include directory of its own that holds
# only its own folder (a link to it, made here in the build tree), and passes it
# on to what links the library. So a source sees the headers of its own layer
# and of the layers it links, and an include of any other layer's header fails
# to compile ("No such file or directory").
#
#   dravel_layer_headers(<target> <layer>)
#
# gives <target> the headers of src/<layer>/. Several libraries of one folder
# (corba) may share it.
function(dravel_layer_headers target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  set(link ${root}/${layer})
  set(folder ${PROJECT_SOURCE_DIR}/src/${layer})
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# A layer with a public face: only the headers listed are seen by what links
# <target> (an include directory of links to those files alone); the layer's
# own sources see all of its folder.
#
#   dravel_layer_public_headers(<target> <layer> <header>...)
function(dravel_layer_public_headers target layer)
  set(public_root ${PROJECT_BINARY_DIR}/layers/${layer}-public)
  # Made anew at each configure, so that a header taken off the list goes.
  file(REMOVE_RECURSE ${public_root})
  file(MAKE_DIRECTORY ${public_root}/${layer})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${layer}/${header})
      message(FATAL_ERROR "public header src/${layer}/${header} does not exist")
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer}/${header} ${public_root}/${layer}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} INTERFACE ${public_root})
  dravel_layer_internals(${target} ${layer})
endfunction()

# All headers of <layer>, for its own sources and for the tests of its
# internals; nothing else should ask for them.
function(dravel_layer_internals target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  set(link ${root}/${layer})
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
