// Keeps the orvik library non-empty until its modules land.
namespace orvik {
int library_anchor() { return 0; }
}  // namespace orvik
