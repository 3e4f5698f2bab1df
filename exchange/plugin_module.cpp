// The plug-in library; its contents come from the exchange, run-time and control units.
