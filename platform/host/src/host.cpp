// Placeholder until the host lands.
namespace host {
int Version() { return 1; }
}  // namespace host
