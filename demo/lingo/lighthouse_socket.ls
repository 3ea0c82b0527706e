on mouseUp
  puppetSound 1, "hum"
  puppetPalette "lit", 40
  puppetTransition 9, 3
  go to frame "lit"
end
