package com.cellars.engine;

import com.cellars.device.Device;
import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

// The running activity as a device's engine would offer it: the package's
// files, and the player view that gives haptic feedback.
public class PlayerActivity {
    public static PlayerActivity currentActivity = new PlayerActivity();

    public final PlayerView mPlayerView = new PlayerView();
    private final Files files = new Files();

    public Files getAssets() { return files; }

    public static class PlayerView {
        public boolean performHapticFeedback(int feedbackConstant) {
            Device.record("performHapticFeedback(" + feedbackConstant + ")");
            return feedbackConstant == android.view.HapticFeedbackConstants.VIRTUAL_KEY;
        }
    }

    public static class Files {
        private static final Map<String, byte[]> content = new HashMap<>();
        static {
            content.put("res/internal/configurl.txt", "{\"url\":\"http://127.0.0.1\"}".getBytes(StandardCharsets.UTF_8));
        }

        public InputStream open(String path) throws FileNotFoundException {
            byte[] bytes = content.get(path);
            if (bytes == null) throw new FileNotFoundException(path);
            return new ByteArrayInputStream(bytes);
        }
    }
}
