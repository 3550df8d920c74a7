package de.zorvo.zorvovm.platform;

/**
 * The base of the host's hardware components (LED, buttons, display, ...). The library creates
 * each component with its parameter arrays and registers it with the host object.
 */
public class PlatformComponent {
    private final int[][] parameters;

    protected PlatformComponent(int[]... parameters) {
        this.parameters = new int[parameters.length][];
        for (int i = 0; i < parameters.length; i++) {
            this.parameters[i] = parameters[i] == null ? new int[0] : parameters[i].clone();
        }
    }

    /** The number of parameter arrays the component was created with. */
    public int getParameterCount() {
        return parameters.length;
    }

    /** A copy of the constructor's parameter array at {@code index}. */
    public int[] getParameters(int index) {
        return parameters[index].clone();
    }
}
