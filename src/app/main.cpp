int rq417_main(int argc, char **argv);

int main(int argc, char **argv)
{
    return rq417_main(argc, argv);
}
