// The least a process can be: a static program that returns at once. smconvert's benchmark
// measures the start and end of a smconvert run against it.
int main() {
    return 0;
}
