package android.view;

// The one constant the shell reads, with the value a device gives it.
public final class HapticFeedbackConstants {
    public static final int VIRTUAL_KEY = 1;

    private HapticFeedbackConstants() {}
}
