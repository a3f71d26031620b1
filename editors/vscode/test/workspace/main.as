void main() {
  int count = undefinedName;
}
