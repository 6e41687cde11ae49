// The module's code lives in the kovra_module and kovra_sdk archives, linked whole.
