{
  "variables": {
    "tolvi_root": "<(module_root_dir)",
    "engine": "2.35.1",
    "engine_suffix": "-2.35.1",
    "engine_module": "2.35.1",
    "engine_module_dir": "<(PRODUCT_DIR)/engines",
    "engine_extension": "so",
    "interface_dir": "<(module_root_dir)/interfaces/2.35.1"
  },
  "includes": ["../engine.gypi"]
}
