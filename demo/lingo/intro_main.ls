-- A click during the story jumps to its end.
on mouseUp
  go to frame "IntroEnd"
end
