# orvim_proto_library(<target> <proto> [GRPC] [DEPENDS <files>...])
#
# Generates the C++ code of <proto> (a path relative to the source root,
# without ".proto") at build time into ${PROJECT_BINARY_DIR}/generated, and
# builds it into the static library <target>. protoc runs from the source root
# with it as import path, so the file registers under its path relative to
# the root and can import the project's other .proto files by that path.
# GRPC also generates the service binding with the gRPC plugin; DEPENDS names
# the .proto files that <proto> imports.
find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
include(OrvimPortable)
orvim_portable_imports()
find_program(ORVIM_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

function(orvim_proto_library target proto)
  cmake_parse_arguments(ARG "GRPC" "" "DEPENDS" ${ARGN})
  set(out ${PROJECT_BINARY_DIR}/generated)
  set(generated ${out}/${proto}.pb.cc ${out}/${proto}.pb.h)
  set(grpc_options)
  if(ARG_GRPC)
    list(APPEND generated ${out}/${proto}.grpc.pb.cc ${out}/${proto}.grpc.pb.h)
    set(grpc_options --grpc_out=${out}
      --plugin=protoc-gen-grpc=${ORVIM_GRPC_CPP_PLUGIN})
  endif()
  get_filename_component(name ${proto} NAME)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND protobuf::protoc --proto_path=${PROJECT_SOURCE_DIR}
      --cpp_out=${out} ${grpc_options} ${PROJECT_SOURCE_DIR}/${proto}.proto
    DEPENDS ${PROJECT_SOURCE_DIR}/${proto}.proto ${ARG_DEPENDS}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Generating C++ code from ${name}.proto")
  add_library(${target} STATIC ${generated})
  target_include_directories(${target} PUBLIC ${out})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf)
  if(ARG_GRPC)
    target_link_libraries(${target} PUBLIC gRPC::grpc++)
  endif()
endfunction()
