{
  "variables": {
    "angelscript_sdk": "<!(node scripts/sdk.js)"
  },
  "target_defaults": {
    "include_dirs": [
      "<(angelscript_sdk)/angelscript/include",
      "<(angelscript_sdk)/add_on/scriptbuilder",
      "<(angelscript_sdk)/add_on/scripthelper"
    ],
    "defines": ["NDEBUG"],
    "cflags!": ["-fno-exceptions"],
    "cflags_cc!": ["-fno-exceptions", "-fno-rtti"],
    "cflags": ["-fvisibility=hidden"],
    "cflags_cc": ["-fexceptions", "-fvisibility-inlines-hidden"],
    "xcode_settings": {
      "GCC_ENABLE_CPP_EXCEPTIONS": "YES",
      "GCC_ENABLE_CPP_RTTI": "YES",
      "GCC_SYMBOLS_PRIVATE_EXTERN": "YES",
      "MACOSX_DEPLOYMENT_TARGET": "11.0"
    },
    "configurations": {
      "Release": {
        "cflags!": ["-O3"],
        "cflags": ["-O2", "-fPIC"]
      }
    }
  },
  "targets": [
    {
      "target_name": "angelscript",
      "type": "static_library",
      "sources": [
        "<!@(node scripts/sdk.js --sources)",
        "server/src/engine/vsnprintf_once.cpp"
      ],
      "cflags": ["-w", "-include", "../server/src/engine/vsnprintf_once.h"],
      "xcode_settings": {"OTHER_CFLAGS": ["-w", "-include", "../server/src/engine/vsnprintf_once.h"]}
    },
    {
      "target_name": "tolvi-native",
      "dependencies": ["angelscript"],
      "sources": [
        "server/src/src/Budget.cpp",
        "server/src/src/Config.cpp",
        "server/src/src/Core.cpp",
        "server/src/src/Database.cpp",
        "server/src/src/Declarations.cpp",
        "server/src/src/EngineThread.cpp",
        "server/src/src/Files.cpp",
        "server/src/src/IncludeResolver.cpp",
        "server/src/src/Includes.cpp",
        "server/src/src/InterfaceWriter.cpp",
        "server/src/src/Messages.cpp",
        "server/src/src/Nesting.cpp",
        "server/src/src/Options.cpp",
        "server/src/src/Symbols.cpp"
      ],
      "include_dirs": ["<!(node -p \"require('node-addon-api').include_dir\")"],
      "defines": ["NAPI_VERSION=8", "NAPI_CPP_EXCEPTIONS", "NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS"],
      "cflags_cc": ["-Wno-cast-function-type"],
      # The engine thread sleeps by C++20's atomic wait where the system has
      # no address wait of its own that it calls.
      "xcode_settings": {"CLANG_CXX_LANGUAGE_STANDARD": "c++20"},
      "conditions": [["OS=='linux'", {"ldflags": ["-Wl,--exclude-libs,ALL"]}]]
    },
    {
      "target_name": "standard_addons",
      "type": "static_library",
      "sources": [
        "<!@(node scripts/sdk.js --addons)",
        "server/src/interface/StandardInterface.cpp"
      ],
      "include_dirs": ["<(angelscript_sdk)/add_on"],
      "direct_dependent_settings": {
        "include_dirs": ["<(angelscript_sdk)/add_on", "server/src/interface"]
      },
      "cflags": ["-w"]
    },
    {
      "target_name": "standard-interface",
      "type": "executable",
      "dependencies": ["angelscript", "standard_addons"],
      "sources": [
        "server/src/interface/WriteStandardInterface.cpp",
        "server/src/src/Config.cpp",
        "server/src/src/Declarations.cpp",
        "server/src/src/Files.cpp",
        "server/src/src/Includes.cpp",
        "server/src/src/InterfaceWriter.cpp"
      ],
      "libraries": ["-lpthread"]
    },
    {
      "target_name": "standard_cfg",
      "type": "none",
      "dependencies": ["standard-interface"],
      "actions": [
        {
          "action_name": "write_standard_interface",
          "inputs": ["<(PRODUCT_DIR)/standard-interface"],
          "outputs": ["<(module_root_dir)/interfaces/standard.cfg",
                      "<(module_root_dir)/interfaces/standard.d.as"],
          "action": ["<(PRODUCT_DIR)/standard-interface",
                     "<(module_root_dir)/interfaces/standard.cfg",
                     "<(module_root_dir)/interfaces/standard.d.as"]
        }
      ]
    }
  ]
}
