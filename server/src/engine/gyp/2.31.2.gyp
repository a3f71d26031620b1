{
  "variables": {
    "tolvi_root": "<(module_root_dir)",
    "engine": "2.31.2",
    "engine_suffix": "-2.31.2",
    "engine_module": "2.31.2",
    "engine_module_dir": "<(PRODUCT_DIR)/engines",
    "engine_extension": "so",
    "interface_dir": "<(module_root_dir)/interfaces/2.31.2"
  },
  "includes": ["../engine.gypi"]
}
