interface Measured { int length() const; }
class Point : Measured {
  int x;
  int y;
  int length() const { return x + y; }
}

void main() {
  Point p;

}
