// Entry point of the link check programs (cmake/oxel.cmake): each links one
// whole area with only the areas it declares. They are linked, never run.
int main() { return 0; }
