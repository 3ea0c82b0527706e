-- Waits on the title, with "Click to begin" blinking twice a second.
on exitFrame
  set the visible of sprite 4 to (the ticks / 30) mod 2 = 0
  go to the frame
end
