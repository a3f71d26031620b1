# The targets of one engine, included by binding.gyp (the default engine)
# and by gyp/VERSION.gyp (each other release), with these variables:
#   engine             the release (or, for a host's engine, its folder)
#   engine_suffix      added to the target names ("" for the default)
#   engine_module      the module's name, engine_module_dir its folder and
#                      engine_extension its extension (.node for the default,
#                      which node-gyp-build finds; .so for the others, which
#                      lib/engines.js loads, so that it cannot find them)
#   interface_dir      where the standard interface of its add-ons goes
#   tolvi_root         the package's folder
# Paths are relative to this file, as gyp takes them in an included file.
{
  "variables": {
    "engine_sdk": "<!(node <(tolvi_root)/scripts/sdk.js <(engine))"
  },
  "target_defaults": {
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
      "target_name": "angelscript<(engine_suffix)",
      "type": "static_library",
      "sources": [
        "<!@(node <(tolvi_root)/scripts/sdk.js <(engine) --sources)",
        "vsnprintf_once.cpp"
      ],
      "include_dirs": [
        "<(engine_sdk)/angelscript/include",
        "<(engine_sdk)/add_on/scriptbuilder",
        "<(engine_sdk)/add_on/scripthelper"
      ],
      "direct_dependent_settings": {
        "include_dirs": [
          "<(engine_sdk)/angelscript/include",
          "<(engine_sdk)/add_on/scriptbuilder",
          "<(engine_sdk)/add_on/scripthelper"
        ]
      },
      "cflags": ["-w", "-include", "<(tolvi_root)/server/src/engine/vsnprintf_once.h"],
      "xcode_settings": {"OTHER_CFLAGS": ["-w", "-include", "<(tolvi_root)/server/src/engine/vsnprintf_once.h"]}
    },
    {
      "target_name": "<(engine_module)",
      "product_dir": "<(engine_module_dir)",
      # After node-gyp's own, which makes it "node".
      "target_conditions": [["1==1", {"product_extension": "<(engine_extension)"}]],
      "dependencies": ["angelscript<(engine_suffix)"],
      "sources": [
        "../src/Budget.cpp",
        "../src/Config.cpp",
        "../src/Core.cpp",
        "../src/Database.cpp",
        "../src/Declarations.cpp",
        "../src/EngineThread.cpp",
        "../src/Files.cpp",
        "../src/IncludeResolver.cpp",
        "../src/Includes.cpp",
        "../src/InterfaceWriter.cpp",
        "../src/Messages.cpp",
        "../src/Nesting.cpp",
        "../src/Options.cpp",
        "../src/Symbols.cpp"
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
      "target_name": "standard_addons<(engine_suffix)",
      "type": "static_library",
      "dependencies": ["angelscript<(engine_suffix)"],
      "sources": [
        "<!@(node <(tolvi_root)/scripts/sdk.js <(engine) --addons)",
        "../interface/StandardInterface.cpp"
      ],
      "include_dirs": ["<(engine_sdk)/add_on"],
      "direct_dependent_settings": {
        "include_dirs": ["<(engine_sdk)/add_on", "<(tolvi_root)/server/src/interface"]
      },
      "cflags": ["-w"]
    },
    {
      "target_name": "standard-interface<(engine_suffix)",
      "type": "executable",
      "dependencies": ["angelscript<(engine_suffix)", "standard_addons<(engine_suffix)"],
      "sources": [
        "../interface/WriteStandardInterface.cpp",
        "../src/Config.cpp",
        "../src/Declarations.cpp",
        "../src/Files.cpp",
        "../src/Includes.cpp",
        "../src/InterfaceWriter.cpp"
      ],
      "libraries": ["-lpthread"]
    },
    {
      "target_name": "standard_cfg<(engine_suffix)",
      "type": "none",
      "dependencies": ["standard-interface<(engine_suffix)"],
      "actions": [
        {
          "action_name": "write_standard_interface<(engine_suffix)",
          "inputs": ["<(PRODUCT_DIR)/standard-interface<(engine_suffix)"],
          "outputs": ["<(interface_dir)/standard.cfg", "<(interface_dir)/standard.d.as"],
          "action": ["<(PRODUCT_DIR)/standard-interface<(engine_suffix)",
                     "<(interface_dir)/standard.cfg", "<(interface_dir)/standard.d.as"]
        }
      ]
    },
    {
      "target_name": "standard_addons_accessors<(engine_suffix)",
      "type": "static_library",
      "dependencies": ["angelscript<(engine_suffix)"],
      "sources": [
        "<!@(node <(tolvi_root)/scripts/sdk.js <(engine) --addons)",
        "../interface/StandardInterface.cpp"
      ],
      "include_dirs": ["<(engine_sdk)/add_on"],
      # string's and array's length and such as virtual properties, as some
      # hosts compile them.
      "defines": ["AS_USE_ACCESSORS"],
      "direct_dependent_settings": {
        "include_dirs": ["<(engine_sdk)/add_on", "<(tolvi_root)/server/src/interface"]
      },
      "cflags": ["-w"]
    },
    {
      "target_name": "standard-interface-accessors<(engine_suffix)",
      "type": "executable",
      "dependencies": ["angelscript<(engine_suffix)", "standard_addons_accessors<(engine_suffix)"],
      "sources": [
        "../interface/WriteStandardInterface.cpp",
        "../src/Config.cpp",
        "../src/Declarations.cpp",
        "../src/Files.cpp",
        "../src/Includes.cpp",
        "../src/InterfaceWriter.cpp"
      ],
      "libraries": ["-lpthread"]
    },
    {
      "target_name": "standard_cfg_accessors<(engine_suffix)",
      "type": "none",
      "dependencies": ["standard-interface-accessors<(engine_suffix)"],
      "actions": [
        {
          "action_name": "write_standard_interface_accessors<(engine_suffix)",
          "inputs": ["<(PRODUCT_DIR)/standard-interface-accessors<(engine_suffix)"],
          "outputs": ["<(interface_dir)/standard-accessors.cfg", "<(interface_dir)/standard-accessors.d.as"],
          "action": ["<(PRODUCT_DIR)/standard-interface-accessors<(engine_suffix)",
                     "<(interface_dir)/standard-accessors.cfg", "<(interface_dir)/standard-accessors.d.as"]
        }
      ]
    }
  ]
}
