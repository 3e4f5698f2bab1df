namespace ex {
int Placeholder() { return 0; }
}  // namespace ex
