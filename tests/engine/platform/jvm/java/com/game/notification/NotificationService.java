package com.game.notification;

import com.cellars.device.Device;

public final class NotificationService {
    private NotificationService() {}

    public static void createNotification(String notId, int seconds, String content) {
        if (notId.equals("refused")) throw new IllegalStateException("the device refused " + notId);
        Device.record("createNotification(" + notId + ", " + seconds + ", " + content + ")");
    }

    public static void cancelNotification(String notId) {
        Device.record("cancelNotification(" + notId + ")");
    }
}
