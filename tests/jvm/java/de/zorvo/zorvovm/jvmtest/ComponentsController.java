package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.platform.HostSettings;

/**
 * A host object for the test library: its natives start the platform (every host component is
 * created, the kernel's threads are not started) and call the components' wrappers of the library
 * directly. Each native answers the wrapper's status; values come back in {@code out}.
 */
public class ComponentsController extends Controller {
    ComponentsController(HostSettings settings) {
        super(settings);
    }

    native int nativeStartPlatform();

    /**
     * Starts the platform and the kernel with one more kernel thread that calls the component
     * wrappers for the given number of rounds.
     */
    native int nativeRunWorker(int rounds);

    static native long nativeWorkerRounds();

    /** The first failure of the worker's calls, or 0. */
    static native int nativeWorkerError();

    static native int nativeLed(int led, int pattern);

    /** 1 while the library's button state machine holds the button pressed, else 0. */
    static native int nativeButtonHeld(int index);

    static native int nativeDisplay(byte[] frame, int backlight);

    static native int nativeFrameBufferSize();

    static native int nativeInput(int channel, int kind, int[] out);

    static native int nativeOutput(int channel, int kind, int value);

    static native int nativeUartSend(int port, byte[] data);

    static native int nativeUartPending(int port);

    /** The bytes the library received since the last call: port, byte, port, byte, ... */
    static native byte[] nativeUartReceived();

    static native void nativeReceiveRaw(int port, byte value);

    static native int nativeRtcGet(int[] out);

    static native int nativeRtcSet(int time);

    static native int nativeStorageWrite(int area, int offset, byte[] data);

    static native int nativeStorageSync(int area);

    static native int nativeStorageRead(int area, int offset, byte[] into);

    static native int nativeStorageGeometry(int area, int[] out);

    static native int nativeFileMount();

    static native int nativeFileState(int[] out);

    static native int nativeFileOpen(String path, int mode, int[] out);

    static native int nativeFileClose(int fileNr);

    static native int nativeFileWrite(int fileNr, byte[] data, int[] out);

    /** Reads up to size bytes; into gets them and the guard byte behind them (0xEE unless overwritten). */
    static native int nativeFileRead(int fileNr, int size, byte[] into, int[] out);

    static native int nativeFileSeek(int fileNr, int offset, int whence, int[] out);

    static native int nativeFileMkDir(String path);

    static native int nativeFileUnlink(String path);

    /** The names of a directory joined by '/', each read with a buffer of nameSize bytes. */
    static native String nativeFileList(String path, int nameSize, int[] out);
    static native int nativeFileReadDir(int dirNr);

    static native int nativeConfiguration(int id, int index, byte[] into, int[] out);
}
