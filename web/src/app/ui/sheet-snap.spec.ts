import { releaseVelocity, snapTarget, type DragSample } from './sheet-snap';

// A phone 800 px high: stops 0, 0.5 and 0.9 of it, and a confirm-style sheet with one 400 px stop.
const THREE = [0, 400, 720];
const ONE = [400, 0];

describe('sheet snapping', () => {
  it.each([
    // Slow releases settle on the nearest stop.
    ['held still near the top', THREE, 700, 0, 720],
    ['dragged a little down from the top', THREE, 600, -100, 720],
    ['dragged most of the way to the middle', THREE, 500, -200, 400],
    ['pulled up from the middle past half-way', THREE, 570, 300, 720],
    ['dropped just above half the lowest stop', THREE, 201, -100, 400],
    ['dropped past half the lowest stop', THREE, 199, -100, 0],
    ['exactly half-way keeps the higher stop', ONE, 200, 0, 400],
    ['a single-stop sheet dragged far down', ONE, 120, 0, 0],
    // Flings go on to the next stop in their direction, whatever the distance.
    ['flung down from the top, barely moved', THREE, 712, -900, 400],
    ['flung down from the middle', THREE, 395, -900, 0],
    ['flung down while still on the top stop', THREE, 720, -900, 400],
    ['flung up from the middle', THREE, 405, 900, 720],
    ['flung up past the top', THREE, 730, 900, 720],
    ['flung down below every stop', THREE, -5, -900, 0],
    ['just under the fling speed is a slow release', THREE, 600, -499, 720],
    ['exactly the fling speed', THREE, 600, -500, 400],
  ])('%s', (_name, stops, visible, velocity, target) => {
    expect(snapTarget(stops, visible, velocity)).toBe(target);
  });

  it('a sheet with no stops closes', () => {
    expect(snapTarget([], 300, 0)).toBe(0);
  });
});

describe('release velocity', () => {
  const drag = (...points: [number, number][]): DragSample[] => points.map(([t, y]) => ({ t, y }));

  it.each([
    ['a steady drag down', drag([0, 100], [50, 150], [100, 200]), -1000],
    ['a steady drag up', drag([0, 300], [40, 260], [80, 220]), 1000],
    ['only the last 100 ms count', drag([0, 0], [200, 400], [250, 420], [300, 440]), -400],
    ['a finger that stopped before lifting', drag([0, 100], [50, 300], [400, 300]), 0],
    ['one sample', drag([10, 100]), 0],
    ['no samples', drag(), 0],
    ['samples at one instant', drag([5, 100], [5, 300]), 0],
  ])('%s', (_name, samples, velocity) => {
    expect(releaseVelocity(samples)).toBeCloseTo(velocity, 6);
  });
});
