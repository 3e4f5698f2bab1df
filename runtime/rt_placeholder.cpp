namespace rt {
int Placeholder() { return 0; }
}  // namespace rt
