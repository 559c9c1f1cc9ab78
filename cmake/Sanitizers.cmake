# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build (the test configuration), or
# ThreadSanitizer (`make tsan`, for the tests whose code starts threads). The two cannot share a
# build.
option(GRIDWATCH_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(GRIDWATCH_SANITIZE AND GRIDWATCH_SANITIZE_THREAD)
  message(FATAL_ERROR "GRIDWATCH_SANITIZE and GRIDWATCH_SANITIZE_THREAD exclude each other")
endif()
if(GRIDWATCH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(GRIDWATCH_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
