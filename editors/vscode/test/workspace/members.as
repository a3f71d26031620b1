class Point {
  int x;
  int y;
  int length() const { return x + y; }
}

void main() {
  Point p;

}
