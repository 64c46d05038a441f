package com.cellars.device;

// Members of every shape the bridge carries.
public class Probe {
    public static final String GREETING = "hello from Java";
    public static long counter = 7L;
    public int size = 3;
    public String label = "probe";

    public static int add(int a, int b) { return a + b; }
    public static long twice(long v) { return v * 2; }
    public static double half(double v) { return v / 2; }
    public static float third(float v) { return v / 3; }
    public static boolean not(boolean v) { return !v; }
    public static short small() { return 12; }
    public static String echo(String s) { return s; }
    public static String nothing() { return null; }
    public static Object text() { return "an object that is a string"; }
    public static byte[] reversed(byte[] in) {
        byte[] out = new byte[in.length];
        for (int i = 0; i < in.length; ++i) out[i] = in[in.length - 1 - i];
        return out;
    }
    // Writes 1, 2, 3, ... into the caller's array.
    public static int fill(byte[] into) {
        for (int i = 0; i < into.length; ++i) into[i] = (byte) (i + 1);
        return into.length;
    }
    public static String kind(int v) { return "int"; }
    public static String kind(String v) { return "String"; }
    public static String kind(Object v) { return "Object"; }
    public static void fail(String message) { throw new IllegalStateException(message); }
    public static Probe make(int size) {
        Probe p = new Probe();
        p.size = size;
        return p;
    }
    public int grow(int by) { size += by; return size; }
    public String describe() { return label + ":" + size; }
}
