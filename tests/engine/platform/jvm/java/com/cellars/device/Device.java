package com.cellars.device;

import java.util.ArrayList;
import java.util.List;

// What the device's Java side was asked to do, for the tests to read back.
public final class Device {
    private static final List<String> calls = new ArrayList<>();

    private Device() {}

    public static synchronized void record(String call) {
        calls.add(call);
    }

    // One call per line, in order.
    public static synchronized String calls() {
        return String.join("\n", calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }
}
