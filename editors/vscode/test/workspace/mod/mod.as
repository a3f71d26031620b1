string title = "The mod";
void main() { print(title + lives); }
