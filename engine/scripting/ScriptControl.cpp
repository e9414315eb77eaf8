// The script manager.
