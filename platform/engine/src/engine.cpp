// Placeholder until the engine lands.
extern "C" int edaEngineVersion() { return 1; }
