// The GUI manager.
