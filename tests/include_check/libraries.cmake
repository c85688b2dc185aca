# Three libraries: a includes b's header without linking b, c links b, b is not checked.
set(VC_INCLUDE_ROOT src)
set(VC_OWNER_src_a_a_h lib_a)
set(VC_OWNER_src_b_b_h lib_b)
set(VC_CHECKED lib_a lib_c)
set(VC_FILES_lib_a src/a/a.cpp src/a/a.h)
set(VC_REACH_lib_a lib_a)
set(VC_FILES_lib_c src/c/c.cpp)
set(VC_REACH_lib_c lib_c lib_b)
