{
  # The default engine's module is build/Release/tolvi-native.node; each
  # other release's is build/Release/engines/VERSION.so, from
  # server/src/engine/gyp/VERSION.gyp. All of them take engine.gypi's targets.
  "variables": {
    "tolvi_root": "<(module_root_dir)",
    "engine": "<!(node scripts/sdk.js --default)",
    "engine_suffix": "",
    "engine_module": "tolvi-native",
    "engine_module_dir": "<(PRODUCT_DIR)",
    "engine_extension": "node",
    "interface_dir": "<(module_root_dir)/interfaces"
  },
  "includes": ["server/src/engine/engine.gypi"],
  "targets": [
    {
      "target_name": "engines",
      "type": "none",
      "dependencies": [
        "<!@(node scripts/sdk.js --engine-targets)"
      ]
    }
  ]
}
